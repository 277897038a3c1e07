# Small helpers so every layer declares its library and tests the same way.

option(NUV_UNITY_BUILD "Compile the libraries as unity builds (fewer, larger translation units)" ON)
set(NUV_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity translation unit of a library")
set(NUV_TEST_CODE_FLAGS -O1 CACHE STRING "Compile options of the test programs' own code (a list: optimisation, debug info)")
option(NUV_UNITY_TESTS "Compile the test programs as unity builds too" ON)
set(NUV_TEST_UNITY_BATCH_SIZE 8 CACHE STRING "Source files per unity translation unit of a test program")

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
    set(qt_objects "")
    foreach(h IN LISTS hdrs)
      file(STRINGS ${h} found REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
      if(found)
        set(qt_objects TRUE)
        break()
      endif()
    endforeach()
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
