"""How every decoded picture becomes 8-bit blue, green, red, from the definitions:

  16 bits to 8      the nearest 8-bit value, v * 255 / 65535 rounded (halves up)
  any maxval to 8   v * 255 / maxval rounded to nearest, halves up (PNM)
  below 8 bits      the value scaled to 255 (1 bit: 0, 255; 2 bits: v * 85; 4 bits: v * 17)
  alpha             the colour laid over white: c * a + white * (1 - a), a in 0 ... 1,
                    rounded to the nearest 8-bit value, computed once from the full-depth
                    samples
  grey              one value for all three channels

Exact fractions throughout, so nothing here shares a shortcut with the program's integer
formulas."""

from fractions import Fraction


def nearest(value):
    """The nearest whole number to a non-negative fraction, halves rounded up."""
    return int(Fraction(value) + Fraction(1, 2))


def scale(value, maxval):
    """A sample of 0 ... maxval as an 8-bit value."""
    return value if maxval == 255 else nearest(Fraction(value * 255, maxval))


def over_white(colour, alpha, maxval):
    """A colour sample with its (straight) alpha, both of 0 ... maxval, over white, 8-bit.
    (An exact half cannot occur: maxval squared is odd.)"""
    return nearest(Fraction(colour * alpha + maxval * (maxval - alpha), maxval * maxval) * 255)


def expand_bits(value, bits):
    """A grey sample of 1, 2 or 4 bits stretched to 0 ... 255."""
    return value * 255 // ((1 << bits) - 1)


def grey_pixel(value):
    return (value, value, value)


def bgr(red, green, blue):
    return (blue, green, red)
