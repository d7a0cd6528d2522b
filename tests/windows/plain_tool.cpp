// An executable without a version resource, whose file name holds two dots.
int main() {
  return 0;
}
