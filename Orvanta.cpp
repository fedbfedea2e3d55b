// Placeholder entry; the window program replaces it.
int main() { return 0; }
