# Small helpers so every layer declares its library and tests the same way.

option(NUV_UNITY_BUILD "Compile the libraries as unity builds (fewer, larger translation units)" ON)
set(NUV_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity translation unit of a library")
set(NUV_TEST_CODE_FLAGS -O1 CACHE STRING "Compile options of the test programs' own code (a list: optimisation, debug info)")
option(NUV_UNITY_TESTS "Compile the test programs as unity builds too" ON)
set(NUV_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity translation unit of a test program")
option(NUV_PCH "Precompile the heavy third-party headers once per build tree, for every target that uses QCoro" ON)

# nuv_add_library(<name> DIR <dir> [EXCLUDE <subdirs...>] [DEPS <targets...>]
#                 [PRIVATE_DEPS <targets...>] [NO_UNITY])
# Compiles every .cpp under DIR (recursively), except under the EXCLUDE
# subfolders (which are libraries of their own). Headers are included as
# "layer/path/file.h" relative to src/.
#
# The library's public include folder holds only its own layer (a link in the
# build tree named after the layer's path), so a layer sees exactly the layers
# it links: including a higher one does not compile. Where the file system
# cannot link, the folder is src/ itself. Qt's code generator runs only for a
# library whose headers declare Qt objects. NO_UNITY keeps one translation
# unit per file.
function(nuv_add_library name)
  cmake_parse_arguments(ARG "NO_UNITY" "DIR" "EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${ARG_DIR}/${sub}/")
    list(FILTER hdrs EXCLUDE REGEX "^${ARG_DIR}/${sub}/")
  endforeach()

  file(RELATIVE_PATH layer ${PROJECT_SOURCE_DIR}/src ${ARG_DIR})
  set(root ${PROJECT_BINARY_DIR}/include/${name})
  get_filename_component(parent ${root}/${layer} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${ARG_DIR} ${root}/${layer} RESULT linked SYMBOLIC)
  if(NOT linked EQUAL 0)
    set(root ${PROJECT_SOURCE_DIR}/src)
  endif()

  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
    _nuv_declares_qt_objects(${name} qt_objects)
    if(NOT qt_objects)
      set_target_properties(${name} PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF)
    endif()
    if(NUV_UNITY_BUILD AND NOT ARG_NO_UNITY)
      set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NUV_UNITY_BATCH_SIZE})
      # Inside a unity file a source's anonymous namespace no longer belongs to
      # the main file, so g++ warns about every coroutine frame that holds one
      # of its types; in a file of its own there is nothing to warn about.
      if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
        target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
      endif()
    endif()
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# nuv_unity_test_code(<target>): a program of test code (a test program, the
# gallery) as unity files of NUV_TEST_UNITY_BATCH_SIZE sources.
function(nuv_unity_test_code name)
  if(NUV_UNITY_BUILD AND NUV_UNITY_TESTS)
    set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${NUV_TEST_UNITY_BATCH_SIZE})
    if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
      target_compile_options(${name} PRIVATE -Wno-subobject-linkage)
    endif()
  endif()
endfunction()

# nuv_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#               [ENV <VAR=value...>] [TIMEOUT <s>] [QT] [GUI] [PER_FILE])
# One GoogleTest executable registered as one ctest test. QT links the Qt main
# from tests/support (a QCoreApplication around the test run), GUI the one
# with a QGuiApplication. PER_FILE registers one ctest test per source file
# instead, <name>_<file stem>, running the program with a --gtest_filter of the
# file's test suites (read from its TEST... lines), so that ctest runs them
# side by side and a new file needs no edit. Test code builds at
# NUV_TEST_CODE_FLAGS (-O1) in every configuration: it is glue around the
# libraries, which keep their own optimisation.
function(nuv_add_gtest name)
  cmake_parse_arguments(ARG "QT;GUI;PER_FILE" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests ${PROJECT_SOURCE_DIR}/src)
  if(ARG_GUI)
    # The main comes compiled from the support library, so GUI needs the one
    # built with a QGuiApplication.
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} nuv_test_support_gui GTest::gtest)
    target_compile_definitions(${name} PRIVATE NUV_TEST_GUI=1)
  elseif(ARG_QT)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} nuv_test_support_qt GTest::gtest)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} GTest::gtest GTest::gtest_main)
  endif()
  target_compile_definitions(${name} PRIVATE
    NUV_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    NUV_VECTORS_DIR="${PROJECT_SOURCE_DIR}/tests/vectors")
  target_compile_options(${name} PRIVATE ${NUV_TEST_CODE_FLAGS})
  # Test files share most of their headers (the chain types above all), which
  # a unity file parses, instantiates and compiles once for its batch. So that
  # their helpers and using-directives stay apart, each test file keeps its code
  # in a namespace named after the file.
  nuv_unity_test_code(${name})
  # g++ 12 then misfires -Wmaybe-uninitialized inside cpp_int's destructor
  # (as it does under ASan); the libraries keep the warning.
  if(NUV_UNITY_BUILD AND NUV_UNITY_TESTS AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${name} PRIVATE -Wno-maybe-uninitialized)
  endif()
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  elseif(NUV_SANITIZE)
    # A bound of its own is set low enough that a reader whose cost grows
    # faster than its input runs into it; the sanitizers slow every program
    # about as much, so they get twice the time (still short of what such a
    # reader takes there).
    math(EXPR ARG_TIMEOUT "${ARG_TIMEOUT} * 2")
  endif()
  set(tests "")
  if(ARG_PER_FILE)
    foreach(src IN LISTS ARG_SOURCES)
      get_filename_component(stem ${src} NAME)
      if(NOT stem MATCHES "_test\\.cpp$")
        continue()
      endif()
      string(REGEX REPLACE "(_e2e)?_test\\.cpp$" "" stem ${stem})
      file(STRINGS ${src} lines REGEX "^[ \t]*(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)[ \t]*\\([ \t]*[A-Za-z0-9_]+")
      set(suites "")
      foreach(line IN LISTS lines)
        string(REGEX REPLACE "^[ \t]*[A-Z_]+[ \t]*\\([ \t]*([A-Za-z0-9_]+).*" "\\1" suite "${line}")
        list(APPEND suites ${suite})
      endforeach()
      list(REMOVE_DUPLICATES suites)
      # Plain, value-parameterised (Prefix/Suite.Name/N) and typed (Suite/N.Name) tests.
      set(filter "")
      foreach(suite IN LISTS suites)
        string(APPEND filter "${suite}.*:*/${suite}.*:${suite}/*:")
      endforeach()
      if(filter)
        string(REGEX REPLACE ":$" "" filter "${filter}")
        add_test(NAME ${name}_${stem} COMMAND ${name} --gtest_filter=${filter})
        list(APPEND tests ${name}_${stem})
      endif()
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${name})
    set(tests ${name})
  endif()
  set_tests_properties(${tests} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENV)
    set_tests_properties(${tests} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()

# nuv_share_precompiled_header(): once every target exists (the end of the top
# CMakeLists). Compiles cmake/precompiled.h once, in the target nuv_pch, and
# gives it to every target of the tree that links QCoro (directly or through
# one of ours): the standard library, cpp_int, nlohmann, Qt Core and QCoro are
# then parsed once per tree instead of once per translation unit (with unity
# files, about 3 to 5 s each). A header compiled for each target separately
# cost more than it saved; one for the whole tree only works because these
# targets share the compiler flags that a precompiled header must match
# (position-independent code from Qt, the sanitizer and coroutine switches of
# the tree). Its own definitions are those of Qt Core alone, a subset of every
# user's; the test programs' lower optimisation level is accepted. Targets
# without QCoro (the crypto, SCALE and base layers and their tests) parse as
# before, as do the sources Qt generates for the QML module.
function(nuv_share_precompiled_header)
  if(NOT NUV_PCH OR NOT TARGET QCoro6::Core)
    return()
  endif()
  set(anchor ${PROJECT_BINARY_DIR}/nuv_pch_anchor.cpp)
  file(CONFIGURE OUTPUT ${anchor} CONTENT "// Compiles the shared precompiled header; no code of its own.\n")
  add_library(nuv_pch OBJECT ${anchor})
  # Boost and nlohmann by their folders: their targets' definitions would have
  # to be repeated by every user of the header.
  target_include_directories(nuv_pch SYSTEM PRIVATE ${Boost_INCLUDE_DIRS})
  target_include_directories(nuv_pch PRIVATE
    $<TARGET_PROPERTY:nlohmann_json::nlohmann_json,INTERFACE_INCLUDE_DIRECTORIES>)
  target_link_libraries(nuv_pch PRIVATE Qt6::Core QCoro6::Core)
  set_target_properties(nuv_pch PROPERTIES AUTOMOC OFF AUTOUIC OFF AUTORCC OFF
    # clang would instantiate the headers' templates into the header; every
    # user then compiles more code than it saves.
    PCH_INSTANTIATE_TEMPLATES OFF)
  target_precompile_headers(nuv_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/precompiled.h)

  _nuv_tree_targets(${PROJECT_SOURCE_DIR} targets)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$"
       OR target STREQUAL "nuv_pch" OR target MATCHES "_qmlcache$|_resources_[0-9]+$")
      continue()
    endif()
    _nuv_links_qcoro(${target} uses)
    if(NOT uses)
      continue()
    endif()
    target_precompile_headers(${target} REUSE_FROM nuv_pch)
    # Qt's code generator file of a target without Qt objects in its headers
    # is empty: loading the header would be all its cost.
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      _nuv_declares_qt_objects(${target} objects)
      if(NOT objects)
        get_target_property(bindir ${target} BINARY_DIR)
        set_source_files_properties(${bindir}/${target}_autogen/mocs_compilation.cpp TARGET_DIRECTORY ${target}
          PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
      endif()
    endif()
  endforeach()
endfunction()

# Whether one of a target's headers declares a Qt object (and so gives Qt's
# code generator something to compile).
function(_nuv_declares_qt_objects target out)
  get_target_property(srcs ${target} SOURCES)
  get_target_property(srcdir ${target} SOURCE_DIR)
  set(found FALSE)
  foreach(src IN LISTS srcs)
    if(NOT src MATCHES "\\.h$")
      continue()
    endif()
    if(NOT IS_ABSOLUTE ${src})
      set(src ${srcdir}/${src})
    endif()
    if(EXISTS ${src})
      file(STRINGS ${src} lines REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      if(lines)
        set(found TRUE)
        break()
      endif()
    endif()
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# The build-system targets of a directory and of all directories below it.
function(_nuv_tree_targets dir out)
  get_property(found DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _nuv_tree_targets(${sub} below)
    list(APPEND found ${below})
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# Whether a target links QCoro, directly or through one of the project's own
# libraries.
function(_nuv_links_qcoro target out)
  get_property(known GLOBAL PROPERTY _nuv_qcoro_${target} SET)
  if(known)
    get_property(result GLOBAL PROPERTY _nuv_qcoro_${target})
    set(${out} ${result} PARENT_SCOPE)
    return()
  endif()
  set(result FALSE)
  get_target_property(type ${target} TYPE)
  set(libs "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND libs ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND libs ${interface})
  endif()
  foreach(lib IN LISTS libs)
    string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
    if(lib MATCHES "^QCoro6::")
      set(result TRUE)
      break()
    endif()
    if(TARGET ${lib})
      get_target_property(imported ${lib} IMPORTED)
      get_target_property(aliased ${lib} ALIASED_TARGET)
      if(aliased)
        set(lib ${aliased})
      endif()
      if(NOT imported)
        _nuv_links_qcoro(${lib} below)
        if(below)
          set(result TRUE)
          break()
        endif()
      endif()
    endif()
  endforeach()
  set_property(GLOBAL PROPERTY _nuv_qcoro_${target} ${result})
  set(${out} ${result} PARENT_SCOPE)
endfunction()
