# tessary_header_version(<header> <var>): sets <var> to "MAJOR.MINOR.PATCH"
# from the TESSARY_VERSION_* lines of the public header, where the version
# is written once. Usable before project() and in script mode.
function(tessary_header_version header var)
  file(STRINGS ${header} lines REGEX "^#define TESSARY_VERSION_(MAJOR|MINOR|PATCH) +[0-9]+$")
  set(parts "")
  foreach(part MAJOR MINOR PATCH)
    if(NOT lines MATCHES "#define TESSARY_VERSION_${part} +([0-9]+)")
      message(FATAL_ERROR "${header}: no TESSARY_VERSION_${part} line")
    endif()
    list(APPEND parts ${CMAKE_MATCH_1})
  endforeach()
  list(JOIN parts "." version)
  set(${var} ${version} PARENT_SCOPE)
endfunction()
