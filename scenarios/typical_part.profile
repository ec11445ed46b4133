# An MPU-6050 as one comes off the reel: zero-rate offsets of a few deg/s (the datasheet allows
# +-20), the datasheet's rate noise density, scale errors within its +-3 % and cross-axis
# sensitivity within its +-2 %, its low-pass filter, and its own oscillator 1 % slow (an example
# within the few percent of an internal oscillator).
offset_dps = 1.6, -2.3, 1.2
noise_density = 0.005
scale_error = 0.012, -0.018, 0.007
cross_axis = 0.008
seed = 11
filter = 1
clock_error = 0.01
