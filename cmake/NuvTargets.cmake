# Small helpers so every layer declares its library and tests the same way.

# nuv_add_library(<name> DIR <dir> [EXCLUDE <subdirs...>] [DEPS <targets...>]
#                 [PRIVATE_DEPS <targets...>])
# Compiles every .cpp under DIR (recursively), except under the EXCLUDE
# subfolders (which are libraries of their own). Headers are included as
# "layer/path/file.h" relative to src/.
function(nuv_add_library name)
  cmake_parse_arguments(ARG "" "DIR" "EXCLUDE;DEPS;PRIVATE_DEPS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${ARG_DIR}/*.cpp)
  file(GLOB_RECURSE hdrs CONFIGURE_DEPENDS ${ARG_DIR}/*.h)
  foreach(sub IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "^${ARG_DIR}/${sub}/")
    list(FILTER hdrs EXCLUDE REGEX "^${ARG_DIR}/${sub}/")
  endforeach()
  if(srcs)
    add_library(${name} STATIC ${srcs} ${hdrs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/src)
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# nuv_add_gtest(<name> SOURCES <files...> LIBS <targets...> [LABELS <labels...>]
#               [ENV <VAR=value...>] [TIMEOUT <s>] [QT])
# One GoogleTest executable registered as one ctest test. QT links the Qt main
# from tests/support (a QCoreApplication around the test run).
function(nuv_add_gtest name)
  cmake_parse_arguments(ARG "QT;GUI" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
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
  add_test(NAME ${name} COMMAND ${name})
  if(NOT ARG_LABELS)
    set(ARG_LABELS unit)
  endif()
  if(NOT ARG_TIMEOUT)
    set(ARG_TIMEOUT 300)
  endif()
  set_tests_properties(${name} PROPERTIES LABELS "${ARG_LABELS}" TIMEOUT ${ARG_TIMEOUT})
  if(ARG_ENV)
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${ARG_ENV}")
  endif()
endfunction()
