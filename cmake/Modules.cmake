# The modules, and what every build makes of them. A module is a folder
# modules/NAME/ that holds its gateway NAME.cpp and its help file NAME.m;
# every build and every per-module suite takes the list of modules from
# here, so adding a module is adding its folder (and its tests). Included by
# the top-level project, the Windows build and the fuzz harnesses.
include_guard(GLOBAL)

get_filename_component(BREAKPOINT_ROOT "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)

# BREAKPOINT_LIBRARIES: the library targets every gateway is built with
# besides gateway_support (host/), read from modules/libraries.txt, which
# matlab/make.m reads too. Each is the folder of that name, whose
# CMakeLists.txt defines the static library of that name.
file(STRINGS ${BREAKPOINT_ROOT}/modules/libraries.txt BREAKPOINT_LIBRARIES REGEX "^[^#]")
list(TRANSFORM BREAKPOINT_LIBRARIES STRIP)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${BREAKPOINT_ROOT}/modules/libraries.txt)

# BREAKPOINT_MODULES: the names of the modules, in alphabetical order. A
# folder under modules/ without its NAME.cpp or NAME.m stops the configure.
file(GLOB module_entries LIST_DIRECTORIES true CONFIGURE_DEPENDS ${BREAKPOINT_ROOT}/modules/*)
set(BREAKPOINT_MODULES)
foreach(entry IN LISTS module_entries)
  if(IS_DIRECTORY ${entry})
    get_filename_component(module ${entry} NAME)
    foreach(part ${module}.cpp ${module}.m)
      if(NOT EXISTS ${entry}/${part})
        message(FATAL_ERROR "modules/${module}/ has no ${part}: a module folder holds its gateway "
                            "${module}.cpp and its help file ${module}.m")
      endif()
    endforeach()
    list(APPEND BREAKPOINT_MODULES ${module})
  endif()
endforeach()
if(NOT BREAKPOINT_MODULES)
  message(FATAL_ERROR "no module folder under ${BREAKPOINT_ROOT}/modules")
endif()

# add_breakpoint_libraries(): adds the folder of every library, for a
# project of its own (the Windows build, the fuzz harnesses).
function(add_breakpoint_libraries)
  foreach(library IN LISTS BREAKPOINT_LIBRARIES)
    add_subdirectory(${BREAKPOINT_ROOT}/${library} ${library})
  endforeach()
endfunction()

# require_module_part(MODULE PATH WHAT): a per-module suite needs its part of
# every module; PATH (from the top of the repository) must exist, else the
# configure stops, naming what is missing.
function(require_module_part module path what)
  if(NOT EXISTS ${BREAKPOINT_ROOT}/${path})
    message(FATAL_ERROR "module ${module} has no ${what}: ${path} is missing")
  endif()
endfunction()

# add_module_gateway(TARGET MODULE): compiles the module's gateway into
# TARGET with what every gateway is built from: the host adapter and the
# libraries. The host's "mex.h" is TARGET's own business.
function(add_module_gateway target module)
  target_sources(${target} PRIVATE ${BREAKPOINT_ROOT}/modules/${module}/${module}.cpp)
  target_link_libraries(${target} PRIVATE gateway_support ${BREAKPOINT_LIBRARIES})
endfunction()

# add_module_folder(FOLDER): the target mex_folder, built by default, copies
# into FOLDER, beside the plug-ins, what a user needs there with them: each
# module's help file and the toolbox's own functions (toolbox/*.m). Copied
# at build time, so that edits reach the folder.
function(add_module_folder folder)
  set(sources)
  foreach(module IN LISTS BREAKPOINT_MODULES)
    list(APPEND sources ${BREAKPOINT_ROOT}/modules/${module}/${module}.m)
  endforeach()
  file(GLOB toolbox CONFIGURE_DEPENDS ${BREAKPOINT_ROOT}/toolbox/*.m)
  set(copies)
  foreach(source IN LISTS sources toolbox)
    get_filename_component(name ${source} NAME)
    add_custom_command(OUTPUT ${folder}/${name}
      COMMAND ${CMAKE_COMMAND} -E copy_if_different ${source} ${folder}/${name}
      DEPENDS ${source}
      COMMENT "Copying ${name} into ${folder}")
    list(APPEND copies ${folder}/${name})
  endforeach()
  add_custom_target(mex_folder ALL DEPENDS ${copies})
endfunction()

# write_module_table(TEMPLATE OUTPUT DECLARATION ENTRY): configures the C++
# source TEMPLATE into OUTPUT, with @MODULE_DECLARATIONS@ replaced by one
# DECLARATION per module and @MODULE_ENTRIES@ by one ENTRY per module, in
# each of which @MODULE@ stands for the module's name: a suite's table of
# the per-module parts it runs (a part file without the function the table
# names fails to link, naming the function).
function(write_module_table template output declaration entry)
  set(MODULE_DECLARATIONS "")
  set(MODULE_ENTRIES "")
  foreach(module IN LISTS BREAKPOINT_MODULES)
    string(REPLACE "@MODULE@" ${module} line "${declaration}")
    string(APPEND MODULE_DECLARATIONS "${line}\n")
    string(REPLACE "@MODULE@" ${module} line "${entry}")
    string(APPEND MODULE_ENTRIES "    ${line}\n")
  endforeach()
  configure_file(${template} ${output} @ONLY)
endfunction()
