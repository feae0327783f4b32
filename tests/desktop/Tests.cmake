# The runner's tests, included from desktop/CMakeLists.txt (see the comment
# there for the scenario convention).

file(GLOB DESKTOP_TEST_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/desktop/*_test.cpp)
add_executable(desktop_tests ${DESKTOP_TEST_SOURCES} ${CMAKE_SOURCE_DIR}/tests/desktop/RunnerProcess.cpp
               ${CMAKE_SOURCE_DIR}/tests/desktop/Expectations.cpp ${CMAKE_SOURCE_DIR}/desktop/SanitizerSuppressions.cpp)
target_include_directories(desktop_tests PRIVATE ${CMAKE_SOURCE_DIR}/tests ${CMAKE_SOURCE_DIR}/tests/desktop)
target_link_libraries(desktop_tests PRIVATE tavolin_desktop GTest::gtest GTest::gtest_main tavolin_warnings)
find_program(TAVOLIN_XVFB_RUN xvfb-run)
target_compile_definitions(desktop_tests PRIVATE
  TAVOLIN_ASSET_DIR="${TAVOLIN_ASSET_DIR}"
  TAVOLIN_RUNNER="$<TARGET_FILE:tavolin>"
  TAVOLIN_XVFB_RUN="${TAVOLIN_XVFB_RUN}")
add_dependencies(desktop_tests tavolin)
gtest_discover_tests(desktop_tests DISCOVERY_TIMEOUT 60 NO_PRETTY_VALUES PROPERTIES LABELS desktop TIMEOUT 600)

# --- scenarios: tests/scenarios/NAME.script + NAME.expect ------------------------------
add_executable(scenario_check ${CMAKE_SOURCE_DIR}/tests/desktop/ScenarioCheck.cpp
                              ${CMAKE_SOURCE_DIR}/tests/desktop/RunnerProcess.cpp
                              ${CMAKE_SOURCE_DIR}/tests/desktop/Expectations.cpp)
target_include_directories(scenario_check PRIVATE ${CMAKE_SOURCE_DIR}/tests/desktop)
target_link_libraries(scenario_check PRIVATE tavolin_warnings)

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
