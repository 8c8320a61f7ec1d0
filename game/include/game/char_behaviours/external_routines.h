#pragma once
// The character behaviours reach their neighbours through the neighbours'
// declarations (game/routine.h); no address list is kept here. The header
// stays while other subsystems' tests still include it.
