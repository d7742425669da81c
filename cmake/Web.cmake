# The browser build (emscripten): the game and the program only, on libraries built for
# WebAssembly by scripts/web-libs. Tools, tests and benchmarks are the desktop build's; the art and
# sound are the desktop build's generated assets, packed into the page's data file.
#
#   emcmake cmake --preset web -DKNIFE_WEB_PREFIX=<scripts/web-libs output> -DKNIFE_WEB_ASSETS=<build/release/assets>
#
# (scripts/web does all of it.) Output: knife.html, knife.js, knife.wasm, knife.data, promo/.

set(KNIFE_WEB_PREFIX "" CACHE PATH "The libraries built for the browser (what scripts/web-libs prints)")
set(KNIFE_WEB_ASSETS "" CACHE PATH "The generated art and sound of a desktop build (build/release/assets)")
if(NOT EXISTS "${KNIFE_WEB_PREFIX}/.complete")
  message(FATAL_ERROR "KNIFE_WEB_PREFIX (${KNIFE_WEB_PREFIX}) is not a finished library folder: run scripts/web-libs")
endif()
if(NOT EXISTS "${KNIFE_WEB_ASSETS}/.stamp")
  message(FATAL_ERROR "KNIFE_WEB_ASSETS (${KNIFE_WEB_ASSETS}) holds no generated assets: build the desktop 'assets' target first")
endif()
set(P "${KNIFE_WEB_PREFIX}")

# C++ exceptions are the engine's way of reporting bad JSON and the like: the browser's own
# exception handling (wasm exceptions) keeps them cheap. A routine that hands over to the next one
# (a coroutine's symmetric transfer) needs the browser's tail calls (every current browser has
# both: Chrome 112, Firefox 121, Safari 18.2).
set(KNIFE_WEB_FLAGS -fwasm-exceptions -mtail-call)
add_compile_options(-Wall -Wextra -Wno-unused-parameter ${KNIFE_WEB_FLAGS}
  # The compiler's library keeps coroutines under std::experimental (engine/web/compat/coroutine).
  $<$<COMPILE_LANGUAGE:CXX>:-Wno-deprecated-experimental-coroutine>
  # clang also reports constants and members that are kept but not read, and a class declared
  # once as a struct; g++ (the desktop build, whose warnings are errors in CI) does not, and the two
  # must not disagree about failing.
  -Wno-unused-const-variable -Wno-unused-private-field -Wno-mismatched-tags)
# What the compiler's library lacks of C++20 (floating-point charconv, <coroutine>).
include_directories(BEFORE SYSTEM ${CMAKE_SOURCE_DIR}/engine/web/compat)
if(KNIFE_WERROR)
  add_compile_options(-Werror)
endif()

# The libraries, by path: emscripten would remap -lSDL2_mixer and the like to ports it would
# download. Each gets the name the desktop build's package gives it.
function(knife_web_lib target)
  add_library(${target} INTERFACE IMPORTED)
  set(files "")
  foreach(f ${ARGN})
    if(NOT EXISTS "${P}/lib/${f}")
      message(FATAL_ERROR "missing ${P}/lib/${f}")
    endif()
    list(APPEND files "${P}/lib/${f}")
  endforeach()
  set_target_properties(${target} PROPERTIES INTERFACE_LINK_LIBRARIES "${files}"
    INTERFACE_INCLUDE_DIRECTORIES "${P}/include;${P}/include/SDL2")
endfunction()
knife_web_lib(SDL2::SDL2 libSDL2.a)
knife_web_lib(SDL2_image::SDL2_image libSDL2_image.a)
knife_web_lib(SDL2_ttf::SDL2_ttf libSDL2_ttf.a libfreetype.a)
knife_web_lib(SDL2_mixer::SDL2_mixer libSDL2_mixer.a)
knife_web_lib(box2d::box2d libbox2d.a)
knife_web_lib(SQLite::SQLite3 libsqlite3.a)
knife_web_lib(OpenSSL::Crypto libcrypto.a)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${P}/include")

# Where the program finds its files inside the page (see the --preload-file lines below).
set(WEB_ROOT /knife)

# The desktop's counterparts of the web/ folders' files.
set(DESKTOP_ONLY engine/WebCurl.cpp engine/Video.cpp engine/VideoLibrary.cpp engine/PlatformDesktop.cpp host/PromoCdnServer.cpp)
function(knife_web_sources out)
  set(all "")
  foreach(d ${ARGN})
    file(GLOB_RECURSE s CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${d}/*.cpp)
    list(APPEND all ${s})
  endforeach()
  foreach(f ${DESKTOP_ONLY})
    list(REMOVE_ITEM all ${CMAKE_SOURCE_DIR}/${f})
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

knife_web_sources(ENGINE_SOURCES engine)
add_library(engine STATIC ${ENGINE_SOURCES})
target_include_directories(engine PUBLIC ${CMAKE_SOURCE_DIR})
target_compile_definitions(engine PUBLIC KNIFE_SOURCE_DIR="${WEB_ROOT}" KNIFE_GENERATED_ASSETS="${WEB_ROOT}/gen")
target_link_libraries(engine PUBLIC nlohmann_json::nlohmann_json PRIVATE
  SDL2_image::SDL2_image SDL2_ttf::SDL2_ttf SDL2_mixer::SDL2_mixer SDL2::SDL2 box2d::box2d
  SQLite::SQLite3 OpenSSL::Crypto)

# The same folders as the desktop's game libraries: the include check's layer table names them.
find_package(Python3 REQUIRED COMPONENTS Interpreter)
execute_process(COMMAND ${Python3_EXECUTABLE} ${CMAKE_SOURCE_DIR}/tools/layercheck/check_includes.py --libraries
                OUTPUT_VARIABLE GAME_LIBRARY_TABLE RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "the include check did not give its layer table")
endif()
string(REPLACE "\n" ";" GAME_LIBRARY_TABLE "${GAME_LIBRARY_TABLE}")
set(GAME_DIRS "")
foreach(row ${GAME_LIBRARY_TABLE})
  string(REPLACE " " ";" row "${row}")
  list(GET row 0 folder)
  list(APPEND GAME_DIRS ${folder})
endforeach()
knife_web_sources(GAME_SOURCES ${GAME_DIRS})
add_library(game STATIC ${GAME_SOURCES})
target_link_libraries(game PUBLIC engine)

knife_web_sources(HOST_SOURCES host)
add_library(host STATIC ${HOST_SOURCES})
target_link_libraries(host PUBLIC engine)

file(GLOB_RECURSE APP_SOURCES CONFIGURE_DEPENDS app/*.cpp)
add_executable(knife ${APP_SOURCES})
target_link_libraries(knife PRIVATE game host engine)
target_compile_definitions(knife PRIVATE KNIFE_VERSION="${PROJECT_VERSION}")

set(SHELL_FILE ${CMAKE_SOURCE_DIR}/engine/web/shell.html)
set(FONTS /usr/share/fonts/truetype/dejavu)
# A page of the game: the program, the shell page around it and the packed data.
function(knife_web_page target)
  set_target_properties(${target} PROPERTIES SUFFIX ".html")
  target_link_options(${target} PRIVATE ${KNIFE_WEB_FLAGS}
    -sALLOW_MEMORY_GROWTH=1 -sINITIAL_MEMORY=64MB
    -sFETCH=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
    -sMINIFY_HTML=0 --shell-file ${SHELL_FILE}
    "-sEXPORTED_RUNTIME_METHODS=[\"FS\",\"ENV\",\"IDBFS\",\"addRunDependency\",\"removeRunDependency\",\"UTF8ToString\",\"ccall\"]"
    # The clips are the desktop's: the page has no video decoder. (SHELL: keeps CMake from merging
    # the repeated options.)
    "SHELL:--exclude-file '*.mp4'" "SHELL:--exclude-file '*.stamp'"
    "SHELL:--preload-file ${CMAKE_SOURCE_DIR}/data@${WEB_ROOT}/data"
    "SHELL:--preload-file ${KNIFE_WEB_ASSETS}@${WEB_ROOT}/gen"
    "SHELL:--preload-file ${FONTS}/DejaVuSans.ttf@${WEB_ROOT}/assets/fonts/DejaVuSans.ttf"
    "SHELL:--preload-file ${FONTS}/DejaVuSans-Bold.ttf@${WEB_ROOT}/assets/fonts/DejaVuSans-Bold.ttf")
  # SDL's audio and event code in the page call these two of emscripten's JS helpers. (A raw flag:
  # option lists would escape the '$' once too often.)
  set_target_properties(${target} PROPERTIES
    LINK_FLAGS "${KNIFE_WEB_EXTRA_LINK} '-sDEFAULT_LIBRARY_FUNCS_TO_INCLUDE=[\"$autoResumeAudioContext\",\"$dynCall\"]'")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${SHELL_FILE})
  if(CMAKE_BUILD_TYPE STREQUAL "Release")
    target_link_options(${target} PRIVATE -O2)
  endif()
endfunction()
knife_web_page(knife)

# The desktop benchmarks' busy stage in the page (scripts/web --bench); built only when asked.
add_executable(knife_bench EXCLUDE_FROM_ALL bench/web/BusyStagePage.cpp)
target_include_directories(knife_bench PRIVATE ${CMAKE_SOURCE_DIR}/bench)
target_link_libraries(knife_bench PRIVATE game host engine)
knife_web_page(knife_bench)

# The promoted games' pictures, served beside the page (the list's "{cdn}" is the page's origin).
add_custom_command(TARGET knife POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/promo
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${KNIFE_WEB_ASSETS}/promo ${CMAKE_BINARY_DIR}/promo
  COMMAND ${CMAKE_COMMAND} -E copy_directory ${CMAKE_SOURCE_DIR}/data/promo ${CMAKE_BINARY_DIR}/promo)
