// A "release" that fails at once, for the roll-back test.
int main() {
  return 1;
}
