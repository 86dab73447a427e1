// Placeholder until this library has its first class.
