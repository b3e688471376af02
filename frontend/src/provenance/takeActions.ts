// How the record says what made each recorded take: a create action whose result is the take, ending
// when the take was recorded, with the input it came from as its instrument when known. Pure.

/** A take recorded in the studio, as its record names it. */
export interface TakeRecording {
  /** The take's entity (@id) in the crate. */
  fileName: string;
  /** ISO 8601: when the recording ended. */
  recordedAt: string;
  /** The input as the inputs list named it, when known. */
  input?: string | null;
}

/** The create action of each take and one entity per input, made by `agentId` when the record names one. */
export function takeActionEntities(
  takes: readonly TakeRecording[],
  agentId: string | null,
): Record<string, unknown>[] {
  const inputs = [...new Set(takes.map((take) => take.input?.trim() ?? '').filter((name) => name !== ''))];
  const inputId = (name: string) => `#input-${String(inputs.indexOf(name) + 1)}`;
  const actions = takes.map((take, index) => {
    const input = take.input?.trim() ?? '';
    return {
      '@id': `#recording-${String(index + 1)}`,
      '@type': 'CreateAction',
      name: 'Record the take',
      endTime: take.recordedAt,
      ...(input !== '' ? { instrument: { '@id': inputId(input) } } : {}),
      ...(agentId !== null ? { agent: { '@id': agentId } } : {}),
      result: { '@id': take.fileName },
    };
  });
  const devices = inputs.map((name) => ({ '@id': inputId(name), '@type': 'IndividualProduct', name }));
  return [...actions, ...devices];
}
