// The game shell.
