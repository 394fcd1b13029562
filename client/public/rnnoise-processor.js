// Second worklet module kept in the bundle for tooling that loads the
// processor by this name; the application itself loads /rnnoise-worklet.js.
class CorvaneNoiseProcessor extends AudioWorkletProcessor {
  process(inputs, outputs) {
    const input = inputs[0];
    const output = outputs[0];
    for (let channel = 0; channel < output.length; channel += 1) {
      if (input[channel]) output[channel].set(input[channel]);
    }
    return true;
  }
}
registerProcessor('corvane-noise-processor', CorvaneNoiseProcessor);
