# Settings of the browser build, included from the top CMakeLists.txt when
# configured with emcmake (scripts/web-build does it). The C libraries come
# from scripts/web-deps's prefix (CMAKE_PREFIX_PATH and PKG_CONFIG_LIBDIR);
# the assets from a native build, since the asset generator runs natively.

set(TAVOLIN_ASSET_DIR "" CACHE PATH "The generated assets of a native build (build/assets)")
if(NOT IS_DIRECTORY "${TAVOLIN_ASSET_DIR}")
  message(FATAL_ERROR "web: set TAVOLIN_ASSET_DIR to a native build's assets folder (scripts/web-build does)")
endif()
if(NOT DEFINED ENV{PKG_CONFIG_LIBDIR})
  # Without it pkg-config hands out the host's own libraries; a later
  # re-configure (from a plain cmake --build) finds them in the prefix.
  if(CMAKE_PREFIX_PATH AND IS_DIRECTORY "${CMAKE_PREFIX_PATH}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_LIBDIR} "${CMAKE_PREFIX_PATH}/lib/pkgconfig")
    set(ENV{PKG_CONFIG_PATH} "")
  else()
    message(FATAL_ERROR "web: PKG_CONFIG_LIBDIR must point at scripts/web-deps's lib/pkgconfig")
  endif()
endif()
# The wasm libraries live outside emscripten's sysroot.
list(APPEND CMAKE_FIND_ROOT_PATH ${CMAKE_PREFIX_PATH})

# The engine and the tests catch exceptions; emscripten leaves them out unless told.
add_compile_options(-fexceptions)
# EM_ASM blocks name their arguments $0, $1... (after -Wpedantic, which warns of them).
target_compile_options(tavolin_warnings INTERFACE -Wno-dollar-in-identifier-extension)
add_link_options(-fexceptions -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=134217728)
option(TAVOLIN_WEB_SIMD "Build the browser build with WebAssembly SIMD (-msimd128)" OFF)
if(TAVOLIN_WEB_SIMD)
  # -msse2 too: emscripten then maps the compositor's SSE2 row loops onto
  # WebAssembly SIMD instead of leaving them to the scalar loops.
  add_compile_options(-msimd128 -msse2)
endif()
option(TAVOLIN_WEB_LTO "Compile the browser build's own code for link-time optimisation (-flto)" OFF)
if(TAVOLIN_WEB_LTO)
  # Compile options only: with -flto on the link line emcc asks for the LTO
  # builds of its system libraries, which Debian's frozen cache does not
  # have. wasm-ld still optimises the game's bitcode objects together.
  add_compile_options(-flto)
endif()
# Release-like by default: the browser build is for playing.
if(NOT CMAKE_BUILD_TYPE)
  set(CMAKE_BUILD_TYPE Release CACHE STRING "" FORCE)
endif()
