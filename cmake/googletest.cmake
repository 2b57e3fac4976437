# GoogleTest: the Debian package's build for native targets.
find_package(GTest REQUIRED)
add_library(bs_gtest_main INTERFACE)
target_link_libraries(bs_gtest_main INTERFACE GTest::gtest GTest::gtest_main)
