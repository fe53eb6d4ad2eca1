cmake_minimum_required(VERSION 3.18)
# Every global symbol the static library defines is an exported function
# (the list of exported_symbols.txt) or a name inside the library's own
# namespace, so that no program linking libtessary.a can meet one of its
# internal names. Besides those: weak instances of the standard library's
# templates, which a program's copies replace without harm, and the
# compiler's helpers (one copy per program).
execute_process(COMMAND ${NM} -g --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
file(STRINGS ${EXPECTED} public REGEX "^[A-Za-z_]")
string(REPLACE "\n" ";" lines "${out}")
set(bad "")
set(count 0)
foreach(l IN LISTS lines)
  if(NOT l MATCHES "^[0-9a-fA-F]+ ([A-Za-z]) (.+)$")
    continue()
  endif()
  set(type ${CMAKE_MATCH_1})
  set(sym ${CMAKE_MATCH_2})
  math(EXPR count "${count} + 1")
  if(sym IN_LIST public)
    continue()
  endif()
  # Mangled names that live in namespace tessary_impl, or in an instance of
  # a template over one of its types.
  if(sym MATCHES "^_Z" AND sym MATCHES "12tessary_impl")
    continue()
  endif()
  # AddressSanitizer's marker of such a global, named after it.
  if(sym MATCHES "^__odr_asan\\._Z" AND sym MATCHES "12tessary_impl")
    continue()
  endif()
  if(type MATCHES "^[WwVv]$" AND sym MATCHES "^_ZN?K?(St|S[a-z]|9__gnu_cxx)")
    continue()
  endif()
  # The compiler's helpers, one copy per program (comdat).
  if(sym MATCHES "^(DW\\.ref\\.|__x86\\.get_pc_thunk\\.|__clang_call_terminate$)")
    continue()
  endif()
  list(APPEND bad "${type} ${sym}")
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no symbols read from ${LIB}")
endif()
if(bad)
  list(JOIN bad "\n  " text)
  message(FATAL_ERROR "libtessary.a defines global symbols outside the API and namespace tessary_impl:\n  ${text}")
endif()
