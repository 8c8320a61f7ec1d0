// Specialization constants are read through these helpers. Written directly
// in an expression, a constant makes the front end build a constant
// expression (which the run-time specialiser does not take); passed through
// a parameter it stays an ordinary value that the optimiser later inlines.
#ifndef SPEC_CONSTANTS_GLSL
#define SPEC_CONSTANTS_GLSL

uint specUint(uint value) { return value; }
int specInt(int value) { return value; }
bool specBool(bool value) { return value; }

#endif
