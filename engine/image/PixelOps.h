#pragma once
// Whole-image operations on Pixels used while building art and text.
#include "engine/core/Math.h"
#include "engine/image/Pixels.h"

Pixels Resample(const Pixels& src, int width, int height);           // box filter down, bilinear up; alpha-correct
void CompositeOver(Pixels& dst, const Pixels& src, int x, int y, float opacity = 1);  // straight-alpha "over"
void Tint(Pixels& p, Color c);                                         // multiply every texel by c
