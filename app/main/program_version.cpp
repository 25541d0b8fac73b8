// The version mark other programs read from our program files (the updater
// compares the marks of a waiting copy and the installed one).
__attribute__((used)) extern const char kProgramVersionMark[] = "YXFILEVERSION=" YX_FILE_VERSION;
