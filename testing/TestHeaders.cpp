// Compiles the precompiled headers that the sources of every test program reuse.
