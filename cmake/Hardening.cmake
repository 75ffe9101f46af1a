# Hardened optimised builds for Release and RelWithDebInfo.
#
# Included by the top-level CMakeLists.txt before any target is defined, so the options below
# reach every target of the tree (they are directory-wide add_compile_options/add_link_options).
#
#   -O2                      optimised (also what _FORTIFY_SOURCE needs to take effect)
#   -D_FORTIFY_SOURCE=2      checked variants of the libc string and memory functions
#   -fstack-protector-strong stack canaries in every function with arrays or address-taken locals
#   PIE                      position independent code and executables (ASLR)
#   -Wl,-z,relro,-z,now      full RELRO: relocations resolved at start, then made read-only
#
# Nothing is applied to sanitizer builds (KIVRA_SANITIZE) or to the fuzz build (KIVRA_FUZZ),
# nor to Debug/MinSizeRel builds. Works with g++ 12 and clang 14 (GNU ld, gold and lld).
#
# Sets KIVRA_HARDENED to ON in the including scope when the options were applied (for a
# multi-config generator they then apply to the Release and RelWithDebInfo configurations).

set(KIVRA_HARDENED OFF)

if(KIVRA_SANITIZE OR KIVRA_FUZZ)
  message(STATUS "Hardening: off (sanitizer or fuzz build)")
  return()
endif()

get_property(_kivra_multi_config GLOBAL PROPERTY GENERATOR_IS_MULTI_CONFIG)
if(NOT _kivra_multi_config)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" _kivra_build_type)
  if(NOT _kivra_build_type MATCHES "^(RELEASE|RELWITHDEBINFO)$")
    message(STATUS "Hardening: off (build type '${CMAKE_BUILD_TYPE}')")
    return()
  endif()
endif()

include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
include(CheckPIESupported)

# Compile options are only used when the compiler accepts them, so an unusual toolchain still
# builds (with a warning) instead of failing to configure.
set(_kivra_harden_compile "")
foreach(_flag -O2 -fstack-protector-strong)
  string(MAKE_C_IDENTIFIER "KIVRA_HAS${_flag}" _var)
  check_cxx_compiler_flag(${_flag} ${_var})
  if(${_var})
    list(APPEND _kivra_harden_compile ${_flag})
  else()
    message(WARNING "Hardening: compiler does not accept ${_flag}")
  endif()
endforeach()
# A toolchain may already define _FORTIFY_SOURCE (possibly to another level): undefine it first,
# so there is no redefinition warning and the level is the one chosen here.
list(APPEND _kivra_harden_compile -U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2)

check_linker_flag(CXX "LINKER:-z,relro,-z,now" KIVRA_HAS_FULL_RELRO)
if(NOT KIVRA_HAS_FULL_RELRO)
  message(WARNING "Hardening: linker does not accept -z relro -z now")
endif()

set(_kivra_harden_configs "$<CONFIG:Release,RelWithDebInfo>")
foreach(_flag IN LISTS _kivra_harden_compile)
  # -O2 comes after CMAKE_CXX_FLAGS_<CONFIG> on the command line, so it replaces Release's -O3.
  add_compile_options("$<${_kivra_harden_configs}:${_flag}>")
endforeach()
if(KIVRA_HAS_FULL_RELRO)
  add_link_options("$<${_kivra_harden_configs}:LINKER:-z,relro,-z,now>")
endif()

# PIE: -fPIE for every object (and -fPIC for library objects), -pie when linking executables.
# CMP0083 (NEW under cmake_minimum_required 3.14 and later) makes CMake add the link flag once
# check_pie_supported() has found it works.
set(CMAKE_POSITION_INDEPENDENT_CODE ON)
check_pie_supported(OUTPUT_VARIABLE _kivra_pie_output LANGUAGES CXX)
if(NOT CMAKE_CXX_LINK_PIE_SUPPORTED)
  message(WARNING "Hardening: PIE link not supported: ${_kivra_pie_output}")
endif()

set(KIVRA_HARDENED ON)
message(STATUS "Hardening: on (-O2, _FORTIFY_SOURCE=2, stack protector, PIE, full RELRO)")

unset(_flag)
unset(_var)
unset(_kivra_multi_config)
unset(_kivra_build_type)
unset(_kivra_harden_compile)
unset(_kivra_harden_configs)
unset(_kivra_pie_output)
