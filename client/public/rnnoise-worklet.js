// Noise-suppression worklet module. Until the suppressor is wired in, the
// processor passes the microphone through unchanged so the audio graph can be
// built and tested end to end.
class CorvaneNoiseSuppressor extends AudioWorkletProcessor {
  process(inputs, outputs) {
    const input = inputs[0];
    const output = outputs[0];
    for (let channel = 0; channel < output.length; channel += 1) {
      const source = input[channel];
      if (source) output[channel].set(source);
    }
    return true;
  }
}
registerProcessor('corvane-noise-suppressor', CorvaneNoiseSuppressor);
