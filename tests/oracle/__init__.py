"""The tests' own picture of what greylab must do, shared by every Python test tier.

  bmp    reads and writes the BMP files the tests feed the programs and read back
  rules  the grey rule, binarisation, the mask table, the 3x3 correlation and the working
         state through which steps chain

Both are written with the standard library alone and share nothing with the program's
code, so that a fault in a kernel or in the codec cannot hide in the expectation."""
