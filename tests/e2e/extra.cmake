# The journeys against the real program: GameMain() on the SDL platform (the test platform drops X
# input), played through XTEST and pictured by xwd under Xvfb. One llvmpipe at a time: RUN_SERIAL.
file(GLOB VT_E2E_X_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/x/*.cpp)
# The driver keeps one X connection for its key, button and pointer events (XTEST).
find_package(X11)
if(VT_E2E_X_SOURCES AND NOT X11_Xtst_FOUND)
  message(WARNING "real-program journeys left out: no libXtst (scripts/setup.sh installs libxtst-dev)")
elseif(VT_E2E_X_SOURCES)
  add_executable(test_e2e_x ${VT_E2E_X_SOURCES})
  target_include_directories(test_e2e_x PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_e2e_x PRIVATE vortaline_core vortaline_platform_sdl X11::X11 X11::Xtst GTest::gtest
                        GTest::gtest_main)
  target_compile_definitions(test_e2e_x PRIVATE VT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VT_BUILD_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(test_e2e_x vortaline)
  if(TARGET base)
    add_dependencies(test_e2e_x base)
  endif()
  gtest_discover_tests(test_e2e_x
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS e2e-x ENVIRONMENT "ALSOFT_DRIVERS=null" TIMEOUT 600 RUN_SERIAL TRUE)
endif()

# The quick-race journey on both threads is a test of its own, labelled "threads" so CI also runs it
# under ThreadSanitizer.
file(GLOB VT_E2E_THREAD_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/threads/*.cpp)
if(VT_E2E_THREAD_SOURCES)
  add_executable(test_e2e_threads ${VT_E2E_THREAD_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/inprocess.cpp)
  target_include_directories(test_e2e_threads PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_e2e_threads PRIVATE vortaline_core vortaline_platform_test GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_e2e_threads PRIVATE VT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VT_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET base)
    add_dependencies(test_e2e_threads base)
  endif()
  gtest_discover_tests(test_e2e_threads
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS threads ENVIRONMENT "ALSOFT_DRIVERS=null" TIMEOUT 1800)
endif()

# Journeys 2, 3, 4 and 10 in one career: a four-lap race among them, so a longer time limit.
file(GLOB VT_E2E_CAREER_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/career/*.cpp)
if(VT_E2E_CAREER_SOURCES)
  add_executable(test_e2e_career ${VT_E2E_CAREER_SOURCES} ${CMAKE_CURRENT_LIST_DIR}/inprocess.cpp)
  target_include_directories(test_e2e_career PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_e2e_career PRIVATE vortaline_core vortaline_platform_test GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_e2e_career PRIVATE VT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VT_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET base)
    add_dependencies(test_e2e_career base)
  endif()
  gtest_discover_tests(test_e2e_career
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 120
    PROPERTIES LABELS e2e ENVIRONMENT "ALSOFT_DRIVERS=null" TIMEOUT 2700)
endif()
