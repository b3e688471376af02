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

describe('the archival record in the form', () => {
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
