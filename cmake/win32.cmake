# Settings of the 32-bit Windows build: the static ACE, libiconv and oscpack, cpp-httplib's header, one
# static executable or DLL each (nothing beyond the system's DLLs), and Win32 names for ACE.
set(ZAMU_WIN32_DEPS "${PROJECT_SOURCE_DIR}/build-win32/deps" CACHE PATH
    "Where scripts/win32/build-deps.sh left ACE (ace/), libiconv (iconv/), cpp-httplib (httplib/)
    and oscpack (oscpack/)")
set(ace_root "${ZAMU_WIN32_DEPS}/ace")
set(iconv_root "${ZAMU_WIN32_DEPS}/iconv")
set(httplib_root "${ZAMU_WIN32_DEPS}/httplib")
set(oscpack_root "${ZAMU_WIN32_DEPS}/oscpack")
set(qrencode_root "${ZAMU_WIN32_DEPS}/qrencode")
set(websocketpp_root "${ZAMU_WIN32_DEPS}/websocketpp")
foreach(required "${ace_root}/lib/libACE.a" "${iconv_root}/lib/libiconv.a"
                 "${httplib_root}/include/httplib.h" "${oscpack_root}/lib/liboscpack.a"
                 "${qrencode_root}/lib/libqrencode.a"
                 "${websocketpp_root}/include/websocketpp/server.hpp")
  if(NOT EXISTS "${required}")
    message(FATAL_ERROR "${required} is missing: run scripts/win32/build-deps.sh ${ZAMU_WIN32_DEPS}")
  endif()
endforeach()

# oscpack's OSC part, for the TUIO bridge (tools/tuio_bridge finds it by these names).
set(OSCPACK_INCLUDE_DIR "${oscpack_root}/include" CACHE PATH "oscpack's headers (oscpack/osc/)")
set(OSCPACK_LIBRARY "${oscpack_root}/lib/liboscpack.a" CACHE FILEPATH "oscpack, static")

# zamu-tracker touch's QR code and WebSocket protocol, under the native build's target names.
# websocketpp takes MinGW's std::thread only when told to (it assumes the win32-threads MinGW).
add_library(PkgConfig::QRENCODE INTERFACE IMPORTED)
set_target_properties(PkgConfig::QRENCODE PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${qrencode_root}/include"
  INTERFACE_LINK_LIBRARIES "${qrencode_root}/lib/libqrencode.a")
add_library(websocketpp::websocketpp INTERFACE IMPORTED)
set_target_properties(websocketpp::websocketpp PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${websocketpp_root}/include"
  INTERFACE_COMPILE_DEFINITIONS "_WEBSOCKETPP_CPP11_THREAD_")

# Same name as the native build's pkg-config target, so every target links it alike.
add_library(PkgConfig::ACE INTERFACE IMPORTED)
set_target_properties(PkgConfig::ACE PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${ace_root}"
  INTERFACE_COMPILE_DEFINITIONS "ACE_AS_STATIC_LIBS"
  INTERFACE_COMPILE_OPTIONS "-mthreads"
  INTERFACE_LINK_LIBRARIES "${ace_root}/lib/libACE.a;ws2_32;mswsock;iphlpapi;wsock32;netapi32")

# The whole of cpp-httplib is in its header here, without TLS or compression (a page on this
# machine needs neither); it waits with WSAPoll, as Debian builds it to wait with poll.
add_library(PkgConfig::HTTPLIB INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::HTTPLIB PROPERTIES
  INTERFACE_INCLUDE_DIRECTORIES "${httplib_root}/include"
  INTERFACE_COMPILE_DEFINITIONS "CPPHTTPLIB_USE_POLL"
  INTERFACE_LINK_LIBRARIES "ws2_32")

add_library(zamu_iconv INTERFACE)
target_include_directories(zamu_iconv INTERFACE "${iconv_root}/include")
target_link_libraries(zamu_iconv INTERFACE "${iconv_root}/lib/libiconv.a")

# The C and C++ runtimes go into every program and DLL.
add_compile_options(-mthreads)
add_link_options(-static -mthreads)
# No link time in the PE header: the same sources give the same bytes.
add_link_options(LINKER:--no-insert-timestamp)

# Test programs are listed when the tests run, not while the build is still compiling: Wine
# starting programs beside a busy build on few cores was seen to hang or fail to load them.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)

# GoogleTest from Debian's sources, built for this target.
set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
add_library(GTest::gtest ALIAS gtest)
add_library(GTest::gtest_main ALIAS gtest_main)
