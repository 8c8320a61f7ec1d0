/* The volk loader, built once into the kit. */
#define VK_USE_PLATFORM_XLIB_KHR
#include <volk.c>
