#version 450
// The full-screen triangle every graphics program of the library draws:
// three vertices, no buffers; the texture coordinate runs from (0, 0) at the
// viewport's top-left corner to (1, 1) at its bottom-right one.
layout(location = 0) out vec2 texCoord;

void main() {
    vec2 uv = vec2(gl_VertexIndex == 2 ? 2.0 : 0.0, gl_VertexIndex == 1 ? 2.0 : 0.0);
    texCoord = uv;
    gl_Position = vec4(2.0 * uv.x - 1.0, 2.0 * uv.y - 1.0, 1.0, 1.0);
}
