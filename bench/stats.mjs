// The figures the benches print from their samples.

// The middle sample (the upper one of an even count).
export const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];

// The sample below which the share p of the samples lies, of samples sorted in ascending order.
export const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor(sorted.length * p))];
