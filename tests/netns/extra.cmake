# The peer program the namespace tests start once per machine; it links the game's library like the
# test itself and reads the generated base/ from the build folder.
add_executable(netns_peer ${dir}/peer/peer.cpp)
target_include_directories(netns_peer PRIVATE ${CMAKE_SOURCE_DIR})
target_link_libraries(netns_peer PRIVATE vortaline_core vortaline_platform_test)
if(TARGET base)
  add_dependencies(netns_peer base)
endif()
add_dependencies(${VT_TEST_TARGET} netns_peer)
target_compile_definitions(${VT_TEST_TARGET} PRIVATE VT_NETNS_PEER="$<TARGET_FILE:netns_peer>")
