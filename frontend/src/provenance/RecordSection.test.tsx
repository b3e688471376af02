// @vitest-environment jsdom
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { afterEach, describe, expect, it } from 'vitest';
import { RecordSection } from './RecordSection';
import {
  COORDINATES_PAIR_MESSAGE,
  DATE_MESSAGE,
  EMPTY_RECORD,
  LANGUAGE_MESSAGE,
  asArchivalRecord,
  type ArchivalRecord,
} from './recordTerms';

afterEach(cleanup);

let latest: ArchivalRecord = EMPTY_RECORD;
function Form() {
  const [record, setRecord] = useState(EMPTY_RECORD);
  latest = record;
  return <RecordSection record={record} onChange={setRecord} />;
}

const type = (label: RegExp, value: string) =>
  fireEvent.change(screen.getByRole('textbox', { name: label }), { target: { value } });

// The first render brings up the DOM and React, which takes seconds on a busy machine.
describe('the archival record in the form', { timeout: 30_000 }, () => {
  it('says what is wrong under a bad date, language tag or coordinate, and clears it once mended', () => {
    render(<Form />);
    type(/^Recording date/, '2026-02-30');
    type(/^Language/, 'english');
    type(/^Latitude/, '42.9');
    expect(screen.getByText(DATE_MESSAGE)).toBeTruthy();
    expect(screen.getByText(LANGUAGE_MESSAGE)).toBeTruthy();
    expect(screen.getByText(COORDINATES_PAIR_MESSAGE)).toBeTruthy();
    expect(screen.getByRole('textbox', { name: /^Recording date/ }).getAttribute('aria-invalid')).toBe(
      'true',
    );

    type(/^Recording date/, '2026-02-28');
    type(/^Language/, 'ka');
    type(/^Longitude/, '43.01');
    expect(screen.queryByText(DATE_MESSAGE)).toBeNull();
    expect(screen.queryByText(LANGUAGE_MESSAGE)).toBeNull();
    expect(screen.queryByText(COORDINATES_PAIR_MESSAGE)).toBeNull();
  });

  it('adds people with roles, the authorship and the notices', () => {
    render(<Form />);
    fireEvent.click(screen.getByRole('button', { name: 'Add a person' }));
    fireEvent.change(screen.getByRole('textbox', { name: 'Person 1 name' }), { target: { value: 'Eteri' } });
    fireEvent.change(screen.getByRole('combobox', { name: 'Person 1 role' }), {
      target: { value: 'traditionBearer' },
    });
    fireEvent.change(screen.getByRole('combobox', { name: 'Authorship' }), {
      target: { value: 'traditional' },
    });
    fireEvent.click(screen.getByRole('checkbox', { name: 'Traditional Knowledge (TK) Notice' }));
    expect(latest.people).toEqual([{ name: 'Eteri', role: 'traditionBearer' }]);
    expect(latest.authorship).toBe('traditional');
    expect(latest.notices).toEqual(['tk']);
    // Saved work restores the record, and only what has the record's shape.
    expect(asArchivalRecord(JSON.parse(JSON.stringify(latest)))).toEqual(latest);
    expect(
      asArchivalRecord({ people: [{ name: 'X', role: 'king' }, 'y'], notices: ['tk', 'zz'], language: 7 }),
    ).toEqual({ ...EMPTY_RECORD, notices: ['tk'] });
  });
});

describe('the package check before export', { timeout: 30_000 }, () => {
  it('warns of a missing date and consent, and blocks the package on a bad field', async () => {
    const { ProvenanceForm } = await import('./ProvenanceForm');
    const { INITIAL_PROVENANCE } = await import('./provenanceFields');
    const { NO_CONSENT, NO_RECORDING_DATE } = await import('./packageReport');
    const props = {
      onChange: () => {},
      attachedGpName: null,
      attachedMidiName: null,
      onExport: () => {},
      onExportArchive: () => {},
      archiveBusy: false,
      statusMessage: null,
    };
    const { rerender } = render(<ProvenanceForm {...props} fields={INITIAL_PROVENANCE} />);
    const check = () => screen.getByRole('list', { name: 'Package check' }).textContent;
    const exportButton = () =>
      screen.getByRole<HTMLButtonElement>('button', { name: 'Export Archive Package' });
    expect(check()).toContain(NO_RECORDING_DATE);
    expect(check()).toContain(NO_CONSENT);
    expect(exportButton().disabled).toBe(false);

    const bad = {
      ...INITIAL_PROVENANCE.record,
      recordingDate: '2026-13-01',
      consentStatement: 'Family consent.',
    };
    rerender(<ProvenanceForm {...props} fields={{ ...INITIAL_PROVENANCE, record: bad }} />);
    expect(check()).toContain(DATE_MESSAGE);
    expect(check()).not.toContain(NO_CONSENT);
    expect(exportButton().disabled).toBe(true);
  });
});
