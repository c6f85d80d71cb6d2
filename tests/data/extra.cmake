# The data tests check the format writers directly as well as the generated folder.
target_link_libraries(${VT_TEST_TARGET} PRIVATE vortaline_writers)
