#version 450
// Does nothing: the idle thread dispatches it to keep the device awake.
layout(local_size_x = 1) in;

void main() {}
