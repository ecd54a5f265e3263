# jsoncpp, libbzip2 and GoogleTest.
#
# Cross-builds with mingw-w64 compile them from the Debian source packages that
# scripts/setup.sh unpacks into the cache. Other builds (MSVC with vcpkg) take
# the installed packages.

set(PARLIX_JSONCPP_SOURCE "${PARLIX_CACHE_DIR}/src/libjsoncpp/unpacked")
set(PARLIX_BZIP2_SOURCE "${PARLIX_CACHE_DIR}/src/bzip2/unpacked")
set(PARLIX_GOOGLETEST_SOURCE "${PARLIX_CACHE_DIR}/src/googletest/unpacked")

if(MINGW)
  foreach(dir PARLIX_JSONCPP_SOURCE PARLIX_BZIP2_SOURCE PARLIX_GOOGLETEST_SOURCE)
    if(NOT EXISTS "${${dir}}")
      message(FATAL_ERROR "${${dir}} is missing: run scripts/setup.sh first")
    endif()
  endforeach()

  set(JSONCPP_WITH_TESTS OFF CACHE BOOL "" FORCE)
  set(JSONCPP_WITH_POST_BUILD_UNITTEST OFF CACHE BOOL "" FORCE)
  set(JSONCPP_WITH_PKGCONFIG_SUPPORT OFF CACHE BOOL "" FORCE)
  set(JSONCPP_WITH_CMAKE_PACKAGE OFF CACHE BOOL "" FORCE)
  set(JSONCPP_WITH_EXAMPLE OFF CACHE BOOL "" FORCE)
  set(BUILD_SHARED_LIBS OFF CACHE BOOL "" FORCE)
  set(BUILD_STATIC_LIBS ON CACHE BOOL "" FORCE)
  set(BUILD_OBJECT_LIBS OFF CACHE BOOL "" FORCE)
  add_subdirectory("${PARLIX_JSONCPP_SOURCE}" third_party/jsoncpp EXCLUDE_FROM_ALL)
  add_library(parlix::jsoncpp ALIAS jsoncpp_static)

  add_library(parlix_bz2 STATIC
    "${PARLIX_BZIP2_SOURCE}/blocksort.c"
    "${PARLIX_BZIP2_SOURCE}/huffman.c"
    "${PARLIX_BZIP2_SOURCE}/crctable.c"
    "${PARLIX_BZIP2_SOURCE}/randtable.c"
    "${PARLIX_BZIP2_SOURCE}/compress.c"
    "${PARLIX_BZIP2_SOURCE}/decompress.c"
    "${PARLIX_BZIP2_SOURCE}/bzlib.c")
  target_include_directories(parlix_bz2 PUBLIC "${PARLIX_BZIP2_SOURCE}")
  add_library(parlix::bz2 ALIAS parlix_bz2)

  if(PARLIX_BUILD_TESTS)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    add_subdirectory("${PARLIX_GOOGLETEST_SOURCE}" third_party/googletest EXCLUDE_FROM_ALL)
    add_library(parlix::gtest ALIAS gtest)
    add_library(parlix::gtest_main ALIAS gtest_main)
  endif()
else()
  find_package(jsoncpp CONFIG REQUIRED)
  if(TARGET JsonCpp::JsonCpp)
    add_library(parlix::jsoncpp ALIAS JsonCpp::JsonCpp)
  else()
    add_library(parlix::jsoncpp ALIAS jsoncpp_static)
  endif()
  find_package(BZip2 REQUIRED)
  add_library(parlix::bz2 ALIAS BZip2::BZip2)
  if(PARLIX_BUILD_TESTS)
    find_package(GTest CONFIG REQUIRED)
    add_library(parlix::gtest ALIAS GTest::gtest)
    add_library(parlix::gtest_main ALIAS GTest::gtest_main)
  endif()
endif()
