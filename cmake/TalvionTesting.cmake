# talvion_add_test(<name>
#   SOURCES <files...>            test sources (Qt Test, one QTEST_MAIN each)
#   [LIBS <targets...>]           libraries under test: app areas (talvion_signalling, ...),
#                                 or talvion_app for everything; talvion_core and Qt6::Test
#                                 are always linked
#   [LABELS <labels...>]          ctest labels (unit, integration, e2e, ...)
#   [TIMEOUT <seconds>]           default 120
#   [XVFB]                        run under a private Xvfb display (tests/tools/with-xvfb)
#   [ENV <VAR=value...>])
# Tests run with QT_QPA_PLATFORM=offscreen unless XVFB is given, and with a fresh
# TALVION_HOME under the build tree so no test touches the user's files.
set(TALVION_TEST_TOOLS ${CMAKE_SOURCE_DIR}/tests/tools)

function(talvion_add_test name)
  cmake_parse_arguments(T "XVFB" "TIMEOUT" "SOURCES;LIBS;LABELS;ENV" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 120)
  endif()
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_LIBS} talvion_core Qt6::Test)
  set(cmd $<TARGET_FILE:${name}>)
  set(env "TALVION_HOME=${CMAKE_BINARY_DIR}/test-home/${name}"
          "TALVION_BIN_DIR=${CMAKE_BINARY_DIR}/bin"
          "TALVION_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
          "TALVION_ARTIFACTS=${CMAKE_BINARY_DIR}/artifacts/${name}"
          ${T_ENV})
  if(T_XVFB)
    add_test(NAME ${name} COMMAND ${TALVION_TEST_TOOLS}/with-xvfb ${cmd})
  else()
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
    add_test(NAME ${name} COMMAND ${cmd})
  endif()
  set_tests_properties(${name} PROPERTIES TIMEOUT ${T_TIMEOUT} ENVIRONMENT "${env}")
  if(T_LABELS)
    set_tests_properties(${name} PROPERTIES LABELS "${T_LABELS}")
  endif()
endfunction()
