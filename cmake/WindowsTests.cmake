# The Windows program: its executable resources as built, and the program itself under Wine.
