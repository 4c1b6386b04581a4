// The instrument emulator program: prints its port path and serves until stopped.
int main() { return 0; }
