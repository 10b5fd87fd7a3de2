# Fails unless the xtra exports exactly the five module exports. For a Windows DLL it also fails
# when the DLL needs any DLL but the system's (ACE, iconv and the runtimes are linked in).
# Run as: cmake -DNM=<nm> -DXTRA=<path> -P check_exports.cmake
#     or: cmake -DOBJDUMP=<objdump> -DXTRA=<path> -P check_exports.cmake
cmake_policy(SET CMP0057 NEW)  # IN_LIST
set(expected DllCanUnloadNow DllGetClassForm DllGetClassInfo DllGetClassObject DllGetInterface)
if(DEFINED OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${XTRA} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  # The names are the entries of the name pointer table, up to the next empty line.
  string(REGEX MATCH "\\[Ordinal/Name Pointer\\] Table\n([^\n]+\n)*" listing "${dump}")
  set(name_pattern "\t\\[ *[0-9]+\\] ([^\n]+)")
  string(REGEX MATCHALL "DLL Name: [^\n]+" dlls "${dump}")
  string(REPLACE "DLL Name: " "" dlls "${dlls}")
  string(TOUPPER "${dlls}" dlls)
  set(system_dlls KERNEL32.DLL ADVAPI32.DLL MSVCRT.DLL WS2_32.DLL)
  foreach(dll IN LISTS dlls)
    if(NOT dll IN_LIST system_dlls)
      message(FATAL_ERROR "${XTRA} needs ${dll}; only ${system_dlls} may be needed")
    endif()
  endforeach()
else()
  execute_process(COMMAND ${NM} -D --defined-only ${XTRA}
                  OUTPUT_VARIABLE listing RESULT_VARIABLE status)
  set(name_pattern "[^\n]* ([^ \n]+)\n")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cannot list the exports of ${XTRA}")
endif()
string(REGEX MATCHALL "${name_pattern}" lines "${listing}")
set(names "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "${name_pattern}" "\\1" name "${line}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported: ${names}\nexpected: ${expected}")
endif()
