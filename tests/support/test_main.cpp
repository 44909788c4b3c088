// Test entry: a QCoreApplication owns the main thread, as in the program,
// so hand-overs to the main thread can be exercised.
#include <gtest/gtest.h>

#include <QCoreApplication>

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
