# Checks the object code of the engine library (cmake -DOBJDUMP=... -DLIBRARY=... -P):
# no fused multiply-add anywhere (each lane must round its multiplies and adds
# separately, as the single-trace code does), and, where the library has the
# wide kernels, divisions on 256- and 512-bit registers (the widths are real).
execute_process(COMMAND ${OBJDUMP} -d --no-show-raw-insn ${LIBRARY}
  OUTPUT_VARIABLE code RESULT_VARIABLE failed)
if(failed)
  message(FATAL_ERROR "${OBJDUMP} could not read ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]*vfn?m(add|sub)[^\n]*" fused "${code}")
if(fused)
  list(GET fused 0 first)
  message(FATAL_ERROR "fused multiply-add in ${LIBRARY}: ${first}")
endif()
foreach(register ${WIDE_REGISTERS})
  if(NOT code MATCHES "vdivpd[^\n]*%${register}")
    message(FATAL_ERROR "no division on ${register} registers in ${LIBRARY}")
  endif()
endforeach()
string(REPLACE ";" " " wide "${WIDE_REGISTERS}")
message(STATUS "no fused multiply-add; divisions on xmm ${wide}")
