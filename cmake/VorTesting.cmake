# vor_add_test(NAME name SOURCES a.cpp b.cpp LIBS lib1 lib2 [QT])
# One GoogleTest executable per tested piece; CTest runs each test case on its own.
# QT marks tests that need a QApplication: they run on the offscreen platform.
function(vor_add_test)
  cmake_parse_arguments(T "QT" "NAME" "SOURCES;LIBS" ${ARGN})
  find_package(GTest REQUIRED)
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} GTest::gtest GTest::gmock GTest::gtest_main Threads::Threads)
  include(GoogleTest)
  # Settings (window positions, histories), the event log and the default phones folder go to
  # a folder of the test's own, never to the user's: a test must neither change them nor depend on what an earlier
  # run left there. Tests that need a fresh folder per case set their own.
  set(home "${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}.home")
  set(env "VORSHELL_TEST_DATA=${PROJECT_SOURCE_DIR}/tests;VORSHELL_BUILD_DIR=${PROJECT_BINARY_DIR}")
  list(APPEND env "XDG_CONFIG_HOME=${home}/config" "XDG_STATE_HOME=${home}/state" "XDG_DATA_HOME=${home}/data")
  # No test may reach a real phone: without a program named, the Android provider runs no adb,
  # and an adb that runs anyway finds no server and starts none. The Android tests name the
  # adb program and the port of their own fake server.
  list(APPEND env "VORSHELL_ADB=" "ANDROID_ADB_SERVER_ADDRESS=127.0.0.1" "ANDROID_ADB_SERVER_PORT=1")
  # Nor the machine's modems: the modem tests point the provider at their own private bus.
  list(APPEND env "VORSHELL_MODEM_BUS=off")
  if(T_QT)
    list(APPEND env "QT_QPA_PLATFORM=offscreen")
  endif()
  # gtest_discover_tests flattens a list given in PROPERTIES, so the environment (a list) is
  # set by an include file that CTest reads after the discovered tests are defined.
  gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 TEST_LIST ${T_NAME}_TESTS PROPERTIES TIMEOUT 120)
  set(env_file ${CMAKE_CURRENT_BINARY_DIR}/${T_NAME}_environment.cmake)
  file(WRITE ${env_file}
    "if(${T_NAME}_TESTS)\n  set_tests_properties(\${${T_NAME}_TESTS} PROPERTIES ENVIRONMENT \"${env}\")\nendif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${env_file})
endfunction()
