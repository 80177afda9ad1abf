# Build helpers shared by every folder. Sources are picked up by folder, so adding a
# class means adding its .h/.cpp pair; no list to edit.

# zb_product_version(<target>)
# The product's version (the project's) as the file version of a program or library of the
# product.
configure_file(${CMAKE_CURRENT_LIST_DIR}/ProductVersion.cpp.in ${PROJECT_BINARY_DIR}/ProductVersion.cpp @ONLY)
function(zb_product_version target)
  target_sources(${target} PRIVATE ${PROJECT_BINARY_DIR}/ProductVersion.cpp)
endfunction()

# zb_library(<target> [DEPS <targets...>])
# One library per folder, from every .cpp below it (programs/ excluded). A subfolder with a
# CMakeLists.txt of its own is a library of its own and is left out here. A folder with no
# sources yet becomes an interface library so that dependants still link.
function(zb_library name)
  cmake_parse_arguments(A "" "" "DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  list(FILTER srcs EXCLUDE REGEX "/programs/")
  file(GLOB_RECURSE nested CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*/CMakeLists.txt)
  foreach(f ${nested})
    get_filename_component(d ${f} DIRECTORY)
    list(FILTER srcs EXCLUDE REGEX "^${d}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${A_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} INTERFACE ${A_DEPS})
  endif()
endfunction()

# zb_programs(<dir> <output-dir> [DEPS <targets...>] [OUT <var>])
# Every <dir>/*.cpp becomes a program named after the file, placed in <output-dir>.
function(zb_programs dir outdir)
  cmake_parse_arguments(A "" "OUT" "DEPS" ${ARGN})
  file(GLOB progs CONFIGURE_DEPENDS ${dir}/*.cpp)
  set(made "")
  foreach(p ${progs})
    get_filename_component(stem ${p} NAME_WE)
    string(MD5 tag "${dir}")
    string(SUBSTRING ${tag} 0 6 tag)
    set(t prog_${stem}_${tag})
    add_executable(${t} ${p})
    set_target_properties(${t} PROPERTIES OUTPUT_NAME ${stem} RUNTIME_OUTPUT_DIRECTORY ${outdir})
    target_link_libraries(${t} PRIVATE ${A_DEPS})
    list(APPEND made ${t})
  endforeach()
  if(A_OUT)
    set(${A_OUT} ${made} PARENT_SCOPE)
  endif()
endfunction()

# zb_tests(<name> [DEPS <targets...>] [TIMEOUT <seconds>])
# One GoogleTest binary from the folder's *.cpp files, its tests labelled with its name; helper
# programs for multi-process tests live in programs/ beside them and are built into
# ZB_TEST_PROGRAM_DIR. Each test may take TIMEOUT seconds (default 120; four times that in the
# thread-sanitized build).
function(zb_tests name)
  cmake_parse_arguments(A "" "TIMEOUT" "DEPS" ${ARGN})
  if(NOT A_TIMEOUT)
    set(A_TIMEOUT 120)
  endif()
  # Under the thread sanitizer a program runs some five to fifteen times slower.
  if(ZB_TSAN)
    math(EXPR A_TIMEOUT "${A_TIMEOUT} * 4")
  endif()
  file(GLOB srcs CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  set(progdir ${CMAKE_CURRENT_BINARY_DIR}/programs)
  zb_programs(${CMAKE_CURRENT_SOURCE_DIR}/programs ${progdir} DEPS ${A_DEPS} zb_test_support OUT progs)
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${A_DEPS} zb_test_support GTest::gtest GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE ZB_TEST_PROGRAM_DIR="${progdir}"
                             ZB_SOURCE_DIR="${PROJECT_SOURCE_DIR}" ZB_BINARY_DIR="${PROJECT_BINARY_DIR}"
                             ZB_PRODUCT_VERSION="${PROJECT_VERSION}")
  if(progs)
    add_dependencies(${name} ${progs})
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${A_TIMEOUT} LABELS ${name})
endfunction()

# zb_client_library(<target> <windows file name> <static library> <module source>)
# A library the mail client loads (the client extension, the COM add-in), built under its
# Windows file name into bin/. It takes the platform from the program that loads it (the client
# host exports it), so only its own library and the core library are linked in, and the core
# library's symbols stay inside.
function(zb_client_library target file lib source)
  add_library(${target} SHARED ${source})
  zb_product_version(${target})
  set_target_properties(${target} PROPERTIES OUTPUT_NAME ${file} PREFIX "" SUFFIX ""
                        LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/bin)
  target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PRIVATE -Wl,--whole-archive $<TARGET_FILE:${lib}> -Wl,--no-whole-archive
                        $<TARGET_FILE:corelib> -Wl,--exclude-libs,libcorelib.a)
  add_dependencies(${target} ${lib} corelib)
endfunction()
