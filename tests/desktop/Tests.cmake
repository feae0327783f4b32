# The runner's tests, included from tests/CMakeLists.txt where the desktop
# executable is built.
#
# End-to-end scenario tests: drop two files into tests/scenarios/ and
# re-run cmake; ctest then runs `scenario.NAME`:
#   NAME.script  a runner script (the commands of README.md "Runner options")
#   NAME.expect  trace lines that must appear in the trace, in this order.
#                A line that starts with a time ("2.017 scene: HelloWorld")
#                must match a trace line exactly; a line without one
#                ("scene: HelloWorld") matches the part after the time. Other
#                trace lines may come in between. Blank lines and lines
#                starting with "# " are comments. Directives:
#                  #! exact          the whole trace must equal the expected lines
#                  #! status N       the runner must exit with N (default 0)
#                  #! args ...       extra runner options (e.g. --seed 7 --banner 10)
#                  #! absent TEXT    no trace line may contain TEXT
# The runner plays NAME.script headless on the generated assets with a fresh
# data directory and writes its shots and trace under the build tree
# (scenarios/NAME/), so a failing scenario can be looked at.

add_executable(desktop_tests
  ${CMAKE_CURRENT_LIST_DIR}/DesktopHost_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Determinism_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Expectations_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/FrameUpload_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Options_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/PresentTransitions_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Runner_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Script_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/SdlAudioDevice_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Session_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Trace_test.cpp
  ${CMAKE_CURRENT_LIST_DIR}/RunnerProcess.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Expectations.cpp
  ${CMAKE_SOURCE_DIR}/desktop/SanitizerSuppressions.cpp)
target_include_directories(desktop_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/desktop)
target_link_libraries(desktop_tests PRIVATE tavolin_desktop GTest::gtest GTest::gtest_main tavolin_warnings)
find_program(TAVOLIN_XVFB_RUN xvfb-run)
find_program(TAVOLIN_UNSHARE unshare)
target_compile_definitions(desktop_tests PRIVATE
  TAVOLIN_ASSET_DIR="${TAVOLIN_ASSET_DIR}"
  TAVOLIN_RUNNER="$<TARGET_FILE:tavolin>"
  TAVOLIN_XVFB_RUN="${TAVOLIN_XVFB_RUN}"
  TAVOLIN_UNSHARE="${TAVOLIN_UNSHARE}")
add_dependencies(desktop_tests tavolin)
gtest_discover_tests(desktop_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS desktop TIMEOUT 600)

# --- scenarios: tests/scenarios/NAME.script + NAME.expect ------------------------------
add_executable(scenario_check ${CMAKE_SOURCE_DIR}/tests/desktop/ScenarioCheck.cpp
                              ${CMAKE_SOURCE_DIR}/tests/desktop/RunnerProcess.cpp
                              ${CMAKE_SOURCE_DIR}/tests/desktop/Expectations.cpp)
target_include_directories(scenario_check PRIVATE ${CMAKE_SOURCE_DIR}/tests/desktop)
target_link_libraries(scenario_check PRIVATE tavolin_warnings)

# The same check for traces another player wrote (the browser tests).
add_executable(trace_check ${CMAKE_SOURCE_DIR}/tests/desktop/TraceCheck.cpp
                           ${CMAKE_SOURCE_DIR}/tests/desktop/RunnerProcess.cpp
                           ${CMAKE_SOURCE_DIR}/tests/desktop/Expectations.cpp)
target_include_directories(trace_check PRIVATE ${CMAKE_SOURCE_DIR}/tests/desktop)
target_link_libraries(trace_check PRIVATE tavolin_warnings)

file(GLOB SCENARIO_SCRIPTS CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/scenarios/*.script)
foreach(script ${SCENARIO_SCRIPTS})
  get_filename_component(name ${script} NAME_WE)
  get_filename_component(dir ${script} DIRECTORY)
  if(NOT EXISTS ${dir}/${name}.expect)
    message(WARNING "tests/scenarios/${name}.script has no ${name}.expect; not run")
    continue()
  endif()
  add_test(NAME scenario.${name}
           COMMAND scenario_check $<TARGET_FILE:tavolin> ${script} ${dir}/${name}.expect ${TAVOLIN_ASSET_DIR}
                   ${CMAKE_BINARY_DIR}/scenarios/${name})
  set_tests_properties(scenario.${name} PROPERTIES LABELS scenario TIMEOUT 600)
endforeach()
