"""Generators for the game's run-time data files (see tools/make_assets.py)."""
