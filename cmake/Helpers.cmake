# add_subdirectories(dir...): adds each listed folder that has a CMakeLists.txt,
# so a layer can be added without touching its parent.
function(add_subdirectories)
  foreach(dir IN LISTS ARGN)
    if(EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${dir}/CMakeLists.txt)
      add_subdirectory(${dir})
    endif()
  endforeach()
endfunction()

# project_test(NAME name SOURCES ... LIBS ... [LABELS ...])
# One GoogleTest executable; its cases are registered one by one with CTest and
# run in the executable's own folder of the build tree. A parameterised case is
# registered under its row's name only (NO_PRETTY_VALUES): parameter values
# print as raw bytes, so every instantiation names its rows (tests/support's
# CaseName).
function(project_test)
  cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} test_support GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(${T_NAME}
    WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60
    PROPERTIES LABELS "${T_LABELS}")
endfunction()

# embed_text(TARGET target FILE file SYMBOL name NAMESPACE ns)
# Compiles a text file of the source tree (a script, say) into target as
# `const char ns::name[]`, so that the file stays readable and checkable by
# the tools of its own language. The source is written when CMake runs,
# which it does again whenever the file changes.
function(embed_text)
  cmake_parse_arguments(E "" "TARGET;FILE;SYMBOL;NAMESPACE" "" ${ARGN})
  get_filename_component(input ${E_FILE} ABSOLUTE)
  get_filename_component(stem ${E_FILE} NAME_WE)
  set(output ${CMAKE_CURRENT_BINARY_DIR}/${stem}.embedded.cpp)
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${input})
  file(READ ${input} text)
  set(delimiter "EMBED")
  string(FIND "${text}" ")${delimiter}\"" clash)
  if(NOT clash EQUAL -1)
    message(FATAL_ERROR "${E_FILE} holds the raw string's closing sequence )${delimiter}\"")
  endif()
  file(WRITE ${output}.new
       "// Generated from ${E_FILE}; edit that file.\n"
       "namespace ${E_NAMESPACE} {\n"
       "extern const char ${E_SYMBOL}[];\n"
       "const char ${E_SYMBOL}[] = R\"${delimiter}(${text})${delimiter}\";\n"
       "}  // namespace ${E_NAMESPACE}\n")
  # Copied on when it changed only, so that a configure run recompiles nothing.
  file(COPY_FILE ${output}.new ${output} ONLY_IF_DIFFERENT)
  target_sources(${E_TARGET} PRIVATE ${output})
endfunction()
