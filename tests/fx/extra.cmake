# The exhaust on the real two threads is a test of its own, labelled "threads" so CI also runs it under
# ThreadSanitizer.
file(GLOB VT_FX_THREAD_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/threads/*.cpp)
if(VT_FX_THREAD_SOURCES)
  add_executable(test_fx_threads ${VT_FX_THREAD_SOURCES})
  target_include_directories(test_fx_threads PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(test_fx_threads PRIVATE vortaline_core vortaline_platform_test GTest::gtest GTest::gtest_main)
  target_compile_definitions(test_fx_threads PRIVATE VT_SOURCE_DIR="${CMAKE_SOURCE_DIR}" VT_BUILD_DIR="${CMAKE_BINARY_DIR}")
  if(TARGET base)
    add_dependencies(test_fx_threads base)
  endif()
  gtest_discover_tests(test_fx_threads
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    DISCOVERY_MODE PRE_TEST
    PROPERTIES LABELS threads ENVIRONMENT "ALSOFT_DRIVERS=null")
endif()
