# GNU Octave's MEX headers and interpreter library, for plug-ins built here:
# sets OCTAVE_FOUND, OCTAVE_INCLUDE_DIR and OCTAVE_LIB_DIR. Sanitizer builds
# find none (Octave does not load instrumented code), and neither do cross
# builds (the installed Octave is the build machine's).
# Each directory that needs them includes this file (the results are
# directory variables).

set(OCTAVE_FOUND FALSE)
find_program(MKOCTFILE mkoctfile)
if(MKOCTFILE AND NOT BREAKPOINT_SANITIZE AND NOT CMAKE_CROSSCOMPILING)
  execute_process(COMMAND ${MKOCTFILE} -p OCTINCLUDEDIR
    OUTPUT_VARIABLE OCTAVE_INCLUDE_DIR OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND ${MKOCTFILE} -p OCTLIBDIR
    OUTPUT_VARIABLE OCTAVE_LIB_DIR OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  set(OCTAVE_FOUND TRUE)
endif()
