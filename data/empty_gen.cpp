// Stands in until the generators exist.
int main() { return 0; }
