// The translation unit that precompiles GoogleTest's header for every test
// program (fennik_test in FennikBuild.cmake).
